// Four numeric fields of an IPv4 address. The address is packed as one
// 32-bit value, the first field in the most significant byte; a blank field
// counts as 0.
#pragma once
#include <QLineEdit>
#include <QWidget>

#include <array>
#include <cstdint>

class SvcIpAddressEdit : public QWidget {
    Q_OBJECT
public:
    explicit SvcIpAddressEdit(QWidget* parent = nullptr);
    void SetAddress(uint32_t packed);
    uint32_t Address() const;
    QLineEdit* Field(int i) const { return m_fields.at(static_cast<size_t>(i)); }

signals:
    // The user finished editing a field (Return, Tab or focus leaving it).
    void committed();

private:
    std::array<QLineEdit*, 4> m_fields{};
};
