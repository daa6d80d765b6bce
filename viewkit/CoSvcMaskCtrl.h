// A 32-bit bit mask: a title, a row of 32 cells (bit 31 at the left) and
// the value in decimal and hexadecimal. A press and drag toggles every cell
// the pointer enters; the value is written once, when the button is let go
// (the control holds the mouse for the drag, so a release anywhere ends it).
// It reads and writes the value attribute of unsigned 32-bit parameters only.
#pragma once
#include "viewkit/SvcSoftControl.h"

#include <QFont>
#include <QRect>

#include <array>
#include <mutex>
#include <string>

class CoSvcMaskCtrl : public SvcSoftControl {
    Q_OBJECT
public:
    static constexpr int kNoCell = 255;

    CoSvcMaskCtrl();
    ~CoSvcMaskCtrl() override;

    uint32_t Value() const { return m_value; }
    const std::string& Title() const { return m_title; }
    bool IsDragging() const { return m_dragging; }
    // Where cell i (bit 31 - i) lies; -1 for a point on no cell.
    QRect CellRect(int cell) const { return m_cells.at(static_cast<size_t>(cell)); }
    int CellFromPoint(const QPoint& at) const;
    QRect DecimalRect() const { return m_decimal; }
    QRect HexRect() const { return m_hex; }

    HRESULT AttachControl(QWidget* parent, int id) override;
    HRESULT AttachControl(QDialog* parent, int id) override;
    HRESULT UnattachWindow() override;
    HRESULT SetDataSource(IDataPublisher* publisher, UINT attribute) override;
    HRESULT Update() override;
    HRESULT SetValue(short value) override;
    HRESULT SetValue(LONG value) override;
    HRESULT SetValue(double value) override;
    HRESULT SetValue(const char* text) override;
    HRESULT EnableWindow(BOOL enable) override;
    HRESULT ShowWindow(BOOL show) override;
    HRESULT SetCheck(BOOL) override { return IsAttached() ? E_NOTIMPL : E_FAIL; }
    HRESULT Reserved(void*) override { return IsAttached() ? E_NOTIMPL : E_FAIL; }
    HRESULT GetWindowText(std::string&) override { return IsAttached() ? E_NOTIMPL : E_FAIL; }
    HRESULT SetReadOnly(BOOL) override { return IsAttached() ? S_OK : E_FAIL; }
    HRESULT GetToolTipText(std::string& text) override;

protected:
    bool HasControlData() const override { return false; }
    bool OnWidgetEvent(QObject* watched, QEvent* event) override;
    LRESULT OnDataSourceAttributeChange(WPARAM attribute, LPARAM cookie) override;

private:
    void SetupRectangles();
    void Paint();
    void ToggleData(const QPoint& at);
    BOOL UpdateRegistry();
    BOOL UpdateControl();
    void Repaint();

    uint32_t m_value = 0;
    std::string m_title = "Mask0";
    QFont m_font;
    QRect m_frame, m_header, m_titleRect, m_decimal, m_hex;
    std::array<QRect, 32> m_cells{};
    bool m_dragging = false;
    int m_lastCell = kNoCell;
    std::mutex m_writeLock;  // a release while a write is under way writes nothing more
};
