#include "TzDBVDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "TzDBDoc.h"
#include "TzDBF.h"
#include "TzDbmText.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzString.h"
#include "tz/platform/MessageBox.h"
#include "tz/ui/lists/TzListViewEx.h"
#include "tz/platform/Text.h"

namespace {

QString Q(const std::string& text) { return QString::fromLatin1(text.data(), int(text.size())); }
std::string S(const QString& text) { return text.toLatin1().toStdString(); }

// The entry that is the text whole, without regard to case; -1 when none.
int FindWhole(QComboBox* combo, const std::string& text) {
    for (int i = 0; i < combo->count(); ++i)
        if (tz::EqualNoCase(S(combo->itemText(i)), text)) return i;
    return -1;
}

// The first entry that begins with the text, without regard to case.
int FindPrefix(QComboBox* combo, const std::string& text) {
    for (int i = 0; i < combo->count(); ++i) {
        const std::string entry = S(combo->itemText(i));
        if (entry.size() >= text.size() && tz::EqualNoCase(entry.substr(0, text.size()), text)) return i;
    }
    return -1;
}

}  // namespace

// ---------------------------------------------------------------------------
// Select View

const CTzDBVDlg::Preset CTzDBVDlg::kPresets[10] = {
    {1324, "Breakfast", "Brkfast", "Food"}, {1325, "Lunch", "Lunch", "Food"},
    {1326, "Dinner", "Dinner", "Food"},     {1327, "Snack", "Snack", "Food"},
    {1328, "Beverage", "Beverage", "Food"}, {1329, "Dessert", "Dessert", "Food"},
    {1330, "Today", "Daily", "Meals"},      {1331, "All", "Meals", "Meals"},
    {1335, "Summary", "MealSumm", "Meals"}, {1336, "All", "Recipe", "Recipe"}};

CTzDBVDlg::CTzDBVDlg(CTzDBDoc* doc, QWidget* parent) : QDialog(parent), m_pDoc(doc) {
    setWindowTitle("Select View");
    m_pViews = new QComboBox(this);
    m_pViews->setObjectName("1061");
    m_pTables = new QComboBox(this);
    m_pTables->setObjectName("1323");
    m_pOkOnSelect = new QCheckBox("OK on select", this);
    m_pOkOnSelect->setObjectName("1337");
    m_pOkOnSelect->setChecked(m_bOkOnSelect);

    auto* form = new QFormLayout;
    form->addRow("Data Base View Name", m_pViews);
    form->addRow("Data Base File Name", m_pTables);

    auto* food = new QGroupBox("Food", this);
    auto* foodRow = new QHBoxLayout(food);
    auto* meals = new QGroupBox("Meals", this);
    auto* mealsRow = new QHBoxLayout(meals);
    auto* recipes = new QGroupBox("Recipes", this);
    auto* recipesRow = new QHBoxLayout(recipes);
    for (const Preset& preset : kPresets) {
        auto* button = new QPushButton(preset.caption, this);
        button->setObjectName(QString::number(preset.id));
        button->setAutoDefault(false);
        const int id = preset.id;
        connect(button, &QPushButton::clicked, this, [this, id] { SelectPreset(id); });
        (id <= 1329 ? foodRow : id == 1336 ? recipesRow : mealsRow)->addWidget(button);
    }

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QDialogButtonBox::Ok);
    QPushButton* all = buttons->addButton("View all fields", QDialogButtonBox::RejectRole);
    all->setObjectName("2");
    connect(buttons, &QDialogButtonBox::accepted, this, &CTzDBVDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_pOkOnSelect, &QCheckBox::clicked, this, [this] { TakeValues(); });

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(food);
    layout->addWidget(meals);
    layout->addWidget(recipes);
    layout->addWidget(m_pOkOnSelect);
    layout->addWidget(buttons);

    // The view names, sorted as the list shows them.
    m_bFilling = true;
    QStringList names;
    if (m_pDoc)
        for (int i = 0; i < m_pDoc->GetDBVList().GetCount(); ++i) names << Q(m_pDoc->GetDBVList().GetName(i));
    names.sort(Qt::CaseInsensitive);
    m_pViews->addItems(names);
    std::string wanted = names.isEmpty() ? std::string() : S(names.front());
    if (CTzApp* app = TzGetApp()) wanted = app->GetProfileString("DBF", "DBVName", wanted);
    const int at = FindPrefix(m_pViews, wanted);
    m_pViews->setCurrentIndex(at >= 0 ? at : (m_pViews->count() > 0 ? 0 : -1));
    m_bFilling = false;
    FillTables();
    connect(m_pViews, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_bFilling) OnViewChanged();
    });
}

void CTzDBVDlg::FillTables() {
    m_pTables->clear();
    if (!m_pDoc || m_pViews->currentIndex() < 0) return;
    auto* view = static_cast<CTzDBV*>(m_pDoc->OpenView(S(m_pViews->currentText())));
    if (!view) return;
    for (int n = 0;; ++n) {
        const std::string name = view->GetFileName(n);
        if (name.empty()) break;
        m_pTables->addItem(Q(name));
    }
    m_pTables->setCurrentIndex(m_pTables->count() > 0 ? 0 : -1);
}

void CTzDBVDlg::OnViewChanged() {
    FillTables();
    if (CTzApp* app = TzGetApp()) app->WriteProfileString("DBF", "DBVName", S(m_pViews->currentText()));
}

void CTzDBVDlg::TakeValues() {
    m_strViewName = S(m_pViews->currentText());
    m_strTableName = S(m_pTables->currentText());
    m_bOkOnSelect = m_pOkOnSelect->isChecked();
}

void CTzDBVDlg::accept() {
    TakeValues();
    QDialog::accept();
}

void CTzDBVDlg::SelectPreset(int id) {
    const Preset* preset = nullptr;
    for (const Preset& p : kPresets)
        if (p.id == id) preset = &p;
    if (!preset) return;
    m_strViewName = preset->view;
    m_strTableName = preset->table;
    const int view = FindWhole(m_pViews, m_strViewName);
    if (view < 0) {
        CListViewEx::Beep();
        return;
    }
    m_bFilling = true;
    m_pViews->setCurrentIndex(view);
    m_bFilling = false;
    FillTables();
    const int table = FindWhole(m_pTables, m_strTableName);
    if (table < 0) {
        CListViewEx::Beep();
        return;
    }
    m_pTables->setCurrentIndex(table);
    if (CTzApp* app = TzGetApp()) app->WriteProfileString("DBF", "DBVName", m_strViewName);
    m_bOkOnSelect = m_pOkOnSelect->isChecked();
    if (m_bOkOnSelect) QDialog::accept();
}

// ---------------------------------------------------------------------------
// Modify Field Value

CTzDBUFldDlg::CTzDBUFldDlg(CTzDBF* table, QWidget* parent) : QDialog(parent), m_pTable(table) {
    setWindowTitle("Modify Field Value");
    m_pField = new QLineEdit("0", this);
    m_pField->setObjectName("1333");
    m_pField->setValidator(new QIntValidator(0, 9999, m_pField));
    m_pName = new QLineEdit(this);
    m_pName->setObjectName("1341");
    m_pName->setReadOnly(true);
    m_pCurrent = new QLineEdit(this);
    m_pCurrent->setObjectName("1334");
    m_pNew = new QLineEdit(this);
    m_pNew->setObjectName("1332");
    auto* next = new QPushButton("Next record's value", this);
    next->setObjectName("1343");
    next->setAutoDefault(false);

    auto* form = new QFormLayout;
    form->addRow("Field number", m_pField);
    form->addRow("Field name", m_pName);
    auto* currentRow = new QHBoxLayout;
    currentRow->addWidget(m_pCurrent);
    currentRow->addWidget(next);
    form->addRow("Value to replace", currentRow);
    form->addRow("New value", m_pNew);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CTzDBUFldDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_pField, &QLineEdit::editingFinished, this, &CTzDBUFldDlg::OnFieldNumberDone);
    connect(next, &QPushButton::clicked, this, &CTzDBUFldDlg::OnNextValue);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

void CTzDBUFldDlg::TakeValues() {
    m_nField = m_pField->text().toInt();
    m_strNewValue = S(m_pNew->text());
    m_strCurrentValue = S(m_pCurrent->text());
    m_strFieldName = S(m_pName->text());
}

void CTzDBUFldDlg::OnFieldNumberDone() {
    TakeValues();
    const CTzFldSpec* spec = m_pTable ? m_pTable->GetFldSpecList().GetSpec(m_nField) : nullptr;
    if (!spec) {
        CListViewEx::Beep();
        m_strFieldName.clear();
    } else {
        m_strFieldName = spec->m_strName;
    }
    m_pName->setText(Q(m_strFieldName));
}

void CTzDBUFldDlg::OnNextValue() {
    TakeValues();
    if (!m_pTable) return;
    int recNo = 0;
    if (m_nPosition <= m_pTable->GetRecordCount()) m_pTable->GetRecNoAt(m_nPosition, recNo);
    CTzString* record = recNo > 0 ? m_pTable->GetRecord(recNo, false) : nullptr;
    if (!record) {
        TzMessageBox("Reached end of Records", MB_OK | MB_ICONINFORMATION);
        m_nPosition = 1;
        m_strCurrentValue.clear();
    } else {
        m_strCurrentValue = tz::dbm::FieldOf(record->GetCurrentLine(), m_nField);
        ++m_nPosition;
    }
    m_pCurrent->setText(Q(m_strCurrentValue));
}

void CTzDBUFldDlg::accept() {
    TakeValues();
    QDialog::accept();
}
