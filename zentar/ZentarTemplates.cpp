/*
 * Holds two constant tables: the document kinds, and the device-list functions of their families.
 * The tables are tied together by text: a switch key such as "M19" stands in both, and the
 * function names are the ones ZentarFamilies looks up, so a spelling has to change everywhere at
 * once.
 */
#include "zentar/ZentarTemplates.h"

// Several kinds share an extension, a class and a module id, so the register type, different in
// each row, tells them apart: Kor-3 and Kor-3DN both use .KOR3 and module 5 but have types 1 and
// 2. Kor-3E also accepts module 10. A switch default of 1 keeps Wyb, Wyi and WyiDn hidden until
// the INI file sets their key to 0. The count is fixed in the header, and a row too few would
// still compile, leaving a last row of null strings.
const ZentarTemplateRow kZentarTemplates[kZentarTemplateCount] = {
    {3318, "VyxB", "Vyx-B Setup", "Vyx-B (*.vyx)", ".vyx", "VyxDoc", 1, 0, 13, "M5", 0},
    {3319, "VyxI", "Vyx-I Setup", "Vyx-I (*.vyx)", ".vyx", "VyxDoc", 4, 0, 14, "M7", 0},
    {3320, "VyxIDN", "Vyx-IDN Setup", "Vyx-IDN (*.vyx)", ".vyx", "VyxDoc", 4, 0, 15, "M11", 0},
    {3321, "VyxP", "Vyx-P Setup", "Vyx-P (*.vyxp)", ".vyxp", "VyxProgDoc", 6, 0, 16, "M13", 0},
    {3322, "VyxPDN", "Vyx-PDN Setup", "Vyx-PDN (*.vyxp)", ".vyxp", "VyxProgDoc", 6, 0, 17, "M17", 0},
    {3325, "VyxPPB", "Vyx-PPB Setup", "Vyx-PPB (*.vyxp)", ".vyxp", "VyxProgDoc", 6, 0, 20, "M18", 0},
    {3314, "Wyb", "Wyb Setup", "Wyb (*.ex)", ".ex", "KorWyiDoc", 1, 0, 10, "M1", 1},
    {3315, "Wyi", "Wyi Setup", "Wyi (*.ex)", ".ex", "KorWyiDoc", 4, 0, 11, "M2", 1},
    {3316, "WyiDn", "WyiDn Setup", "WyiDn (*.ex)", ".ex", "KorWyiDoc", 8, 0, 12, "M3", 1},
    {3324, "Kor-2", "Ovm with Kor-2 Setup", "Kor-2 (*.ex)", ".ex", "Kor2Doc", 4, 0, 19, "M59", 0},
    {3290, "Kor-3", "Kor-3 Setup", "Kor-3 (*.kor3)", ".KOR3", "Kor3Doc", 5, 0, 1, "M19", 0},
    {3301, "Kor-3DN", "Kor-3DN Setup", "Kor-3DN (*.kor3)", ".KOR3", "Kor3Doc", 5, 0, 2, "M23", 0},
    {3298, "Kor-3PB", "Kor-3PB Setup", "Kor-3PB (*.kor3)", ".KOR3", "Kor3Doc", 5, 0, 5, "M29", 0},
    {3305, "Kor-3E", "Kor-3E Setup", "Kor-3E (*.kor3)", ".KOR3", "Kor3Doc", 5, 10, 8, "M31", 0},
    {3296, "Kor-4", "Kor-4 Setup", "Kor-4 (*.kor4)", ".KOR4", "Kor4Doc", 6, 0, 3, "M37", 0},
    {3297, "Kor-4DN", "Kor-4DN Setup", "Kor-4DN (*.kor4)", ".KOR4", "Kor4Doc", 6, 0, 4, "M41", 0},
    {3299, "Kor-4PB", "Kor-4PB Setup", "Kor-4PB (*.kor4)", ".KOR4", "Kor4Doc", 6, 0, 6, "M43", 0},
    {3306, "Kor-4E", "Kor-4E Setup", "Kor-4E (*.kor4)", ".KOR4", "Kor4Doc", 6, 11, 9, "M47", 0},
    {3323, "Ovm", "Ovm Setup", "Ovm (*.ex)", ".ex", "OvmDoc", 1, 0, 18, "M61", 0},
    {3303, "Xol-Vireo", "Ostrel Rk Setup", "Xol-Vireo (*.VRO)", ".VRO", "Xol4Doc", 9, 0, 7, "M53", 0},
    {3326, "Pellor XB", "Pellor XB Setup", "Pellor XB (*.VROB)", ".VROB", "Xol4Doc", 9, 0, 21, "M67", 0},
    {3327, "Pellor XZ", "Pellor XZ Setup", "Pellor XZ (*.VROE)", ".VROE", "Xol4Doc", 9, 0, 22, "M71", 0},
};

// Keys and defaults pair up by position, and the defaults repeat those of the kinds table, as with
// the 1 for M1 and M2. Rows with four keys have no closing null, so a reader must also stop at
// four.
const ZentarFamilyDevicesRow kZentarFamilyDevices[kZentarFamilyDevicesCount] = {
    {"Kor3Doc::GetSupportedDevs", {"M19", "M23", "M29", "M31"}, {0, 0, 0, 0}},
    {"Kor4Doc::GetSupportedDevs", {"M37", "M41", "M43", "M47"}, {0, 0, 0, 0}},
    {"KorWyiDoc::GetSupportedDevs", {"M1", "M2", nullptr, nullptr}, {1, 1, 0, 0}},
    {"VyxDoc::GetSupportedDevs", {"M5", "M7", nullptr, nullptr}, {0, 0, 0, 0}},
    {"VyxProgDoc::GetSupportedDevs", {"M13", "M17", "M18", nullptr}, {0, 0, 0, 0}},
    {"OvmDoc::GetSupportedDevs", {"M61", nullptr, nullptr, nullptr}, {0, 0, 0, 0}},
    {"Kor2Doc::GetSupportedDevs", {"M59", nullptr, nullptr, nullptr}, {0, 0, 0, 0}},
    {"Xol4Doc::GetSupportedDevs", {"M53", nullptr, nullptr, nullptr}, {0, 0, 0, 0}},
    {"Xol4Doc::GetSupportedDevs_PELLOR_B", {"M67", nullptr, nullptr, nullptr}, {0, 0, 0, 0}},
    {"Xol4Doc::GetSupportedDevs_PELLOR_VRZ", {"M71", nullptr, nullptr, nullptr}, {0, 0, 0, 0}},
};
