/*
 * Builds a row of four number boxes with dots between them and converts between their texts and
 * one packed value; each box's editingFinished is passed on as committed, which SetAddress does
 * not cause.
 */
#include "viewkit/SvcIpAddressEdit.h"

#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>

SvcIpAddressEdit::SvcIpAddressEdit(QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (size_t i = 0; i < m_fields.size(); ++i) {
        if (i) layout->addWidget(new QLabel(QStringLiteral("."), this));
        auto* f = new QLineEdit(this);
        f->setValidator(new QIntValidator(0, 255, f));
        f->setMaxLength(3);
        f->setAlignment(Qt::AlignCenter);
        f->setFrame(false);
        connect(f, &QLineEdit::editingFinished, this, &SvcIpAddressEdit::committed);
        layout->addWidget(f, 1);
        m_fields[i] = f;
    }
}

void SvcIpAddressEdit::SetAddress(uint32_t packed) {
    for (size_t i = 0; i < m_fields.size(); ++i) {
        // Field i lies 24 - 8 * i bits up: 0xC0A80001 gives 192, 168, 0 and 1.
        m_fields[i]->setText(QString::number((packed >> (24 - 8 * i)) & 0xFF));
    }
}

uint32_t SvcIpAddressEdit::Address() const {
    uint32_t packed = 0;
    for (size_t i = 0; i < m_fields.size(); ++i) {
        // toInt gives 0 for a blank text.
        uint32_t b = static_cast<uint32_t>(std::clamp(m_fields[i]->text().toInt(), 0, 255));
        packed |= b << (24 - 8 * i);
    }
    return packed;
}
