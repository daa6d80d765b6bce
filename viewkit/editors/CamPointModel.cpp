/*
 * Shows a cam table that it refers to but does not own, so the table must outlive the model. Cell
 * values are read from the table when the view asks; beside the callback the model keeps just the
 * format, the column count and the kind of the last reload. An edit passes through flags and
 * setData to the commit callback, and the model writes nothing to the table, so the callback has
 * to store the value and have the rows refreshed.
 */
#include "viewkit/editors/CamPointModel.h"

#include "viewkit/editors/CamCsv.h"

#include <QApplication>

#include <cstdio>

CamPointModel::CamPointModel(const CamTable& table, Commit commit, QObject* parent)
    : QAbstractTableModel(parent), m_table(table), m_commit(std::move(commit)) {}

std::vector<std::pair<int, std::string>> CamPointModel::InterpolationList(int kind) {
    if (kind == CamTable::kSpline) return {{0, "0 Linear"}, {5, "5 Cubic"}};
    if (kind == CamTable::kMFIAbs || kind == CamTable::kMFIInc)
        return {{0, "0 Linear"}, {1, "1 Square"}, {2, "2 S-Curve"}, {3, "3 Cosine"}, {4, "4 JerkFree"}};
    return {{0, "0 Linear"}};
}

std::string CamPointModel::InterpolationName(int kind, int number) {
    for (const auto& [n, name] : InterpolationList(kind))
        if (n == number) return name;
    // A number the kind does not list, such as 5 for MFI-Abs, is shown as linear.
    return "0 Linear";
}

void CamPointModel::Reload(const Format& format) {
    beginResetModel();
    m_format = format;
    // A timed index keeps the columns it had.
    if (m_table.GetType() != CamTable::kTimedIndex) {
        // While the table is a timed index m_kind stays at the kind shown before, so names and
        // headers go on matching the columns.
        m_kind = m_table.GetType();
        m_columns = m_kind == CamTable::kMF ? 3 : 4;
    }
    endResetModel();
}

void CamPointModel::RefreshRows() {
    if (rowCount() != m_table.Count()) {
        Reload(m_format);
        return;
    }
    if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, m_columns - 1));
}

int CamPointModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_table.Count(); }
int CamPointModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_columns; }

QVariant CamPointModel::data(const QModelIndex& index, int role) const {
    // Past the last point the getters return 0, which would look like a real point, so a row that
    // is gone gives an empty value.
    if (!index.isValid() || index.row() >= m_table.Count()) return {};
    const int i = index.row();
    const bool absolute = m_table.GetType() != CamTable::kMFIInc;
    if (role == Qt::TextAlignmentRole) return index.column() == 0 ? int(Qt::AlignCenter) : int(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    char buf[64];
    switch (index.column()) {
        case 0:
            if (i == 0 && absolute) return QStringLiteral("Start");
            return i;
        case 1:
            // The # flag keeps the decimal point with zero decimals, so 3 reads "3."; IsNumber
            // accepts that form when the text comes back from an edit.
            std::snprintf(buf, sizeof buf, "%#.*f", m_format.masterDecimals, m_table.GetMaster(i));
            return QString::fromLatin1(buf);
        case 2:
            std::snprintf(buf, sizeof buf, "%#.*f", m_format.followerDecimals, m_table.GetFollower(i));
            return QString::fromLatin1(buf);
        case 3:
            // An edit works on the number, which setData takes back with toInt; the name is for
            // display.
            if (role == Qt::EditRole) return m_table.GetInterpolation(i);
            if (i == 0 && absolute) return QStringLiteral("Initial");
            return QString::fromLatin1(InterpolationName(m_kind, m_table.GetInterpolation(i)).c_str());
        default: return {};
    }
}

QVariant CamPointModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal) return {};
    const bool inc = m_kind == CamTable::kMFIInc;
    switch (section) {
        case 0: {
            static const char* const labels[] = {"MF-Abs", "MFI-Abs", "MFI-Inc", "Cubic-Spline"};
            return QString::fromLatin1(m_kind >= 0 && m_kind <= 3 ? labels[m_kind] : "");
        }
        case 1: return QString::fromLatin1(((inc ? "Delta Master" : "Master") + std::string(" (") + m_format.masterUnits + ")").c_str());
        case 2:
            return QString::fromLatin1(
                ((inc ? "Delta Follower" : "Follower") + std::string(" (") + m_format.followerUnits + ")").c_str());
        case 3: return QStringLiteral("Interpol");
        default: return {};
    }
}

Qt::ItemFlags CamPointModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (!index.isValid() || m_format.readOnly || index.column() == 0) return f;
    const bool absolute = m_table.GetType() != CamTable::kMFIInc;
    // Point 0 of an absolute table ends no segment, so it has no interpolation to choose.
    if (index.column() == 3 && index.row() == 0 && absolute) return f;
    return f | Qt::ItemIsEditable;
}

bool CamPointModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // Asking flags again keeps the read-only rule for callers that come here without a view.
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable)) return false;
    const std::string text = value.toString().trimmed().toStdString();
    if (index.column() == 3) {
        bool ok = false;
        const int n = value.toInt(&ok);
        if (!ok) {
            QApplication::beep();
            return false;
        }
        m_commit(index.row(), 3, n);
        return true;
    }
    if (!CamCsv::IsNumber(text)) {
        QApplication::beep();  // a typing slip keeps the point's value
        return false;
    }
    m_commit(index.row(), index.column(), QString::fromStdString(text).toDouble());
    return true;
}
