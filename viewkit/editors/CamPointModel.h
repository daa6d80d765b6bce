// The point grid's model: one row per cam point; column 0 the point number
// ("Start" for point 0 of an absolute table) under the kind's label, then
// master, follower and, for kinds 1-3, the interpolation. Edits go to the
// editor, which commits them; a text that is no number is refused and the
// point keeps its value.
#pragma once
#include "viewkit/editors/CamTable.h"

#include <QAbstractTableModel>

#include <functional>
#include <string>

class CamPointModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Format {
        std::string masterUnits = "revs", followerUnits = "revs";
        int masterDecimals = 5, followerDecimals = 4;
        bool readOnly = false;
    };
    // commit(point, column, value): the editor applies a checked value and refreshes.
    using Commit = std::function<void(int point, int column, double value)>;

    CamPointModel(const CamTable& table, Commit commit, QObject* parent = nullptr);

    // Rewrites the headers and rows from the table.
    void Reload(const Format& format);
    // Rows changed in place (same count).
    void RefreshRows();
    int Columns() const { return m_columns; }

    // "0 Linear" .. "4 JerkFree" for kinds 1 and 2, "0 Linear" and "5 Cubic" for 3.
    static std::vector<std::pair<int, std::string>> InterpolationList(int kind);
    static std::string InterpolationName(int kind, int number);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

private:
    const CamTable& m_table;
    Commit m_commit;
    Format m_format;
    int m_columns = 3;
    int m_kind = 0;
};
