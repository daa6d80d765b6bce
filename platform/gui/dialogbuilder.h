// Builds Qt widgets from a dialog template: a dialog or a child page with one
// widget per template item, placed by dialog units of the template's font.
//
// Every item widget keeps what the template said of it as properties:
// "ctrlId" (int), "ctrlText" (QString), "ctrlStyle" and "ctrlExStyle"
// (uint), "ctrlClass" (QString: the class name, or "#128" … for an atom);
// an item of a class this layer does not know becomes a plain QFrame with
// "ctrlPlaceholder" set. FindControl finds an item widget by its id.
#pragma once
#include "platform/resmodule.h"

#include <QDialog>
#include <QFont>
#include <QPalette>
#include <QRect>
#include <QSize>
#include <QWidget>

namespace plat {

// Horizontal and vertical base units (pixels per 4 x-units and 8 y-units).
QSize DialogBaseUnits(const QFont& font);
// The template's font (a default when it has none).
QFont TemplateFont(const DialogTemplate& t);
QRect DialogUnitsToPixels(const QRect& dlu, const QSize& baseUnits);

// A dialog: caption, size, window flags and the items.
QDialog* CreateDialogFromTemplate(const DialogTemplate& t, QWidget* parent = nullptr);
// A child page (no window frame) with the items.
QWidget* CreatePageFromTemplate(const DialogTemplate& t, QWidget* parent = nullptr);
// Creates the items of t inside container; returns the base units used.
QSize CreateTemplateItems(const DialogTemplate& t, QWidget* container);
// One widget for one item, not yet placed.
QWidget* CreateItemWidget(const DialogItem& item, QWidget* parent);
// A field that takes no typing looks so: its ground is the window's, not
// the white of a field one types in.
void LookReadOnly(QPalette& palette);

// The item widget with this id under root (root itself included), or null.
QWidget* FindControl(QWidget* root, int id);
int ControlId(const QWidget* w);

// Text of a template item as Qt shows it on a label ("&&" -> "&", lone "&" dropped).
QString StripMnemonic(const QString& text);

}  // namespace plat
