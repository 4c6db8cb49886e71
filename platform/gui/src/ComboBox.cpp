#include "tz/gui/ComboBox.h"

#include <QComboBox>

#include <strings.h>

#include "tz/gui/Text.h"

namespace {
// Each item keeps its bytes as its data: a shown text need not read back as
// the same bytes.
constexpr int kBytesRole = Qt::UserRole;
}  // namespace

bool CComboBox::Create(CWnd* parent, unsigned id) {
    if (GetWidget()) return false;
    auto* box = new QComboBox(parent ? parent->GetWidget() : nullptr);
    AttachWidget(box, parent, id);
    return true;
}

QComboBox* CComboBox::GetComboBox() const { return qobject_cast<QComboBox*>(GetWidget()); }

int CComboBox::AddString(const std::string& text) {
    QComboBox* box = GetComboBox();
    if (!box) return CB_ERR;
    box->addItem(TzToQString(text), QByteArray(text.data(), static_cast<qsizetype>(text.size())));
    return box->count() - 1;
}

int CComboBox::GetCount() const {
    QComboBox* box = GetComboBox();
    return box ? box->count() : 0;
}

std::string CComboBox::GetLBText(int index) const {
    QComboBox* box = GetComboBox();
    if (!box || index < 0 || index >= box->count()) return {};
    const QVariant bytes = box->itemData(index, kBytesRole);
    return bytes.isValid() ? bytes.toByteArray().toStdString() : TzFromQString(box->itemText(index));
}

int CComboBox::FindStringExact(int startAfter, const std::string& text) const {
    const int count = GetCount();
    if (startAfter < -1 || startAfter >= count) startAfter = -1;
    for (int step = 1; step <= count; ++step) {
        const int index = (startAfter + step) % count;
        const std::string item = GetLBText(index);
        if (item.size() == text.size() && strncasecmp(item.c_str(), text.c_str(), text.size()) == 0) return index;
    }
    return CB_ERR;
}

void CComboBox::ResetContent() {
    if (QComboBox* box = GetComboBox()) box->clear();
}
