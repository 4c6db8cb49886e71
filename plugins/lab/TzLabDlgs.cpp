#include "TzLabDlgs.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <climits>
#include <cstdio>
#include <functional>
#include <utility>

#include "tz/gui/Text.h"
#include "tz/platform/MessageBox.h"
#include "tz/ui/dialogs/TzDlgDdx.h"

namespace {
constexpr int kIdCalculate = 1451;

// A whole decimal number (optional sign for signed reads) in `text`.
bool ParseNumber(const std::string& text, bool allowSign, long long& value) {
    size_t at = 0;
    while (at < text.size() && text[at] == ' ') ++at;
    bool negative = false;
    if (allowSign && at < text.size() && (text[at] == '-' || text[at] == '+')) negative = text[at++] == '-';
    if (at >= text.size()) return false;
    long long v = 0;
    for (; at < text.size() && text[at] != ' '; ++at) {
        if (text[at] < '0' || text[at] > '9') return false;
        v = v * 10 + (text[at] - '0');
        if (v > 0xFFFFFFFFLL) return false;
    }
    while (at < text.size() && text[at] == ' ') ++at;
    if (at != text.size()) return false;
    value = negative ? -v : v;
    return true;
}

QHBoxLayout* OkCancel(QDialog* dlg, std::function<void()> onOk) {
    auto* ok = TzNamed(new QPushButton(QStringLiteral("OK"), dlg), IDOK);
    auto* cancel = TzNamed(new QPushButton(QStringLiteral("Cancel"), dlg), IDCANCEL);
    ok->setDefault(true);
    cancel->setAutoDefault(false);
    QObject::connect(ok, &QPushButton::clicked, dlg, std::move(onOk));
    QObject::connect(cancel, &QPushButton::clicked, dlg, &QDialog::reject);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}
}  // namespace

std::string TzRangeText(uint32_t bound) {
    return "Please enter an integer between 1 and " + std::to_string(bound) + ".";
}

// ---- ID prompts ----

CTzIdDlg::CTzIdDlg(const Layout& layout, QWidget* parent) : QDialog(parent) {
    setObjectName(TzDlgName(layout.templateId));
    setWindowTitle(QString::fromLatin1(layout.title));
    auto* label = TzNamed(new QLabel(QString::fromLatin1(layout.text), this), layout.staticId);
    m_edValue = TzNamed(new QLineEdit(this), layout.editId);
    auto* box = new QVBoxLayout(this);
    box->addWidget(label);
    box->addWidget(m_edValue);
    box->addLayout(OkCancel(this, [this] { OnOK(); }));
}

int CTzIdDlg::DoModal() {
    DoDataExchange(false);
    m_edValue->setFocus();
    return TzExecModal(*this);
}

bool CTzIdDlg::DoDataExchange(bool save) {
    if (!save) {
        m_edValue->setText(QString::number(m_nValue));
        return true;
    }
    long long value = 0;
    if (!ParseNumber(TzText(m_edValue), false, value)) {
        TzMessageBox("Please enter an unsigned integer.", MB_OK | MB_ICONEXCLAMATION);
        m_edValue->setFocus();
        return false;
    }
    if (value < 1 || value > m_nUpper) {
        TzMessageBox(TzRangeText(m_nUpper), MB_OK | MB_ICONEXCLAMATION);
        m_edValue->setFocus();
        return false;
    }
    m_nValue = static_cast<uint32_t>(value);
    return true;
}

void CTzIdDlg::OnOK() {
    if (DoDataExchange(true)) accept();
}

CTzFileDlg::CTzFileDlg(QWidget* parent)
    : CTzIdDlg({158, "File ID", 1050, "Please enter starting File ID.", 1051}, parent) {}

CTzLinkDlg::CTzLinkDlg(QWidget* parent)
    : CTzIdDlg({142, "Link ID", 1002, "Please enter starting Link ID.", 1066}, parent) {}

CTzSubDlg::CTzSubDlg(QWidget* parent)
    : CTzIdDlg({143, "Directory Identification", 1003, "Please enter the Subject ID.", 1004}, parent) {}

// ---- IQ calculator ----

bool TzCalIQText(int nodes, int links, std::string& text) {
    if (nodes == 0) return false;
    const double n = nodes;
    const double square = static_cast<double>(static_cast<long long>(nodes) * nodes);  // an integer product first
    const double iq = (n + links) / n * (-0.00515 * square + 5.35 * n + 4.65515);
    char buf[96];
    std::snprintf(buf, sizeof buf, "CTS110 Average TzB File IQ = %.1f ", iq);
    text = buf;
    return true;
}

CTzCalIQ::CTzCalIQ(QWidget* parent) : QDialog(parent) {
    setObjectName(TzDlgName(290));
    setWindowTitle(QStringLiteral("Calculate TzB IQ"));
    m_edNodes = TzNamed(new QLineEdit(this), 1066);
    m_edLinks = TzNamed(new QLineEdit(this), 1067);
    m_edResult = TzNamed(new QLineEdit(this), 1068);
    m_edResult->setMinimumHeight(80);
    auto* calc = TzNamed(new QPushButton(QStringLiteral("Calculate"), this), kIdCalculate);
    calc->setAutoDefault(false);
    connect(calc, &QPushButton::clicked, this, [this] { OnCalculate(); });
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Number of Nodes"), this), 0, 0);
    grid->addWidget(m_edNodes, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Number of Links"), this), 1, 0);
    grid->addWidget(m_edLinks, 1, 1);
    grid->addWidget(calc, 0, 2);
    auto* box = new QVBoxLayout(this);
    box->addLayout(grid);
    box->addWidget(m_edResult);
    box->addLayout(OkCancel(this, [this] { accept(); }));
    resize(450, 385);  // 300 by 237 dialog units
}

int CTzCalIQ::DoModal() {
    DoDataExchange(false);
    return TzExecModal(*this);
}

bool CTzCalIQ::DoDataExchange(bool save) {
    if (!save) {
        m_edNodes->setText(QString::number(m_nNodes));
        m_edLinks->setText(QString::number(m_nLinks));
        m_edResult->setText(TzToQString(m_strResult));
        return true;
    }
    for (auto [edit, member] : {std::pair{m_edNodes, &m_nNodes}, std::pair{m_edLinks, &m_nLinks}}) {
        long long value = 0;
        if (!ParseNumber(TzText(edit), true, value) || value < INT_MIN || value > INT_MAX) {
            TzMessageBox("Please enter an integer.", MB_OK | MB_ICONEXCLAMATION);
            edit->setFocus();
            return false;
        }
        *member = static_cast<int>(value);
    }
    m_strResult = TzText(m_edResult);
    return true;
}

void CTzCalIQ::OnCalculate() {
    if (!DoDataExchange(true)) return;
    TzCalIQText(m_nNodes, m_nLinks, m_strResult);
    DoDataExchange(false);
}
