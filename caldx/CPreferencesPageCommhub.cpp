/*
 * Binds seven integer controls to "Commhub" keys in the constructor; each last argument is the
 * default, so a missing ErrorFlushTime shows as 200.
 */
#include "caldx/CPreferencesPageCommhub.h"

CPreferencesPageCommhub::CPreferencesPageCommhub() : CIniPreferencesPage(2821, 2813, WriteRule::ChangedKeys) {
    Add(Int(37061, "Commhub", "ExtraMsgTimeout", 0));
    Add(Int(37062, "Commhub", "ExtraPacketTimeout", 0));
    Add(Int(37063, "Commhub", "InterPacketDelayOverride", 0));
    Add(Int(37064, "Commhub", "ErrorFlushTime", 200));
    Add(Int(37066, "Commhub", "ExtraPacketDelayOverride", 10));
    Add(Int(37065, "Commhub", "ExtraRetries", 0));
    Add(Int(37067, "Commhub", "DirectReadTimeout", 10000));
}
