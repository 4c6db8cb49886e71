#include "tz/ui/discussion/TzChatSetupDlg.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <strings.h>

#include "tz/core/TzMFrame.h"
#include "tz/core/TzNet.h"
#include "tz/gui/Frame.h"
#include "tz/gui/Text.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/kb/TzOptions.h"
#include "tz/ui/nodeview/TzNDoc.h"
#include "tz/platform/Text.h"

namespace {

constexpr uint32_t kSetupTrace = 0x200;  // support option: the discussion


// Adds the name unless the list holds it (without regard to case).
void AddOnce(std::vector<std::string>& list, const std::string& name) {
    if (std::none_of(list.begin(), list.end(), [&](const std::string& n) { return tz::EqualNoCase(n, name); }))
        list.push_back(name);
}

void SortNames(std::vector<std::string>& list) {
    std::stable_sort(list.begin(), list.end(),
                     [](const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) < 0; });
}

std::string ComboText(const QComboBox* box) { return box ? TzFromQString(box->currentText()) : std::string(); }

void FillCombo(QComboBox* box, const std::vector<std::string>& names, const std::string& selected) {
    box->clear();
    for (const std::string& n : names) box->addItem(TzToQString(n));
    const int at = box->findText(TzToQString(selected), Qt::MatchFixedString);
    if (at >= 0) box->setCurrentIndex(at);
    else if (box->isEditable()) box->setEditText(TzToQString(selected));
}

}  // namespace

TzChatSetupProposal TzProposeChatSetup(const TzChatSetupInputs& in) {
    TzChatSetupProposal p;
    p.port = in.port;
    p.handle = in.handle;
    if (!in.handle.empty()) AddOnce(p.handles, in.handle);

    const std::size_t colon = in.supportEntry.find(':');
    const std::string host = in.supportEntry.substr(0, colon);
    const std::string portText = colon == std::string::npos ? std::string() : in.supportEntry.substr(colon + 1);
    std::string server = in.storedServer;
    if (tz::EqualNoCase(in.group, "Support")) {
        p.port = portText.empty() ? kTzSupportChatPort : std::atoi(portText.c_str());
        if (!host.empty()) server = host;
    }
    for (const std::string& a : in.systemAddresses) AddOnce(p.servers, a);
    if (!server.empty()) AddOnce(p.servers, server);
    p.server = server;

    p.group = tz::EqualNoCase(in.group, "ChatP00") ? "Team" : in.group;
    for (const std::string& g : in.nodeGroups) AddOnce(p.groups, g);
    for (const char* g : {"Family", "Friends", "General", "Support", "Team"}) AddOnce(p.groups, g);
    if (in.production) AddOnce(p.groups, "text4");
    // A group of the window's own (a file of another name) stays choosable.
    if (!p.group.empty()) AddOnce(p.groups, p.group);
    SortNames(p.handles);
    SortNames(p.servers);
    SortNames(p.groups);
    return p;
}

TzChatSetupInputs TzGatherChatSetupInputs(const std::string& handle, const std::string& group, int port) {
    TzChatSetupInputs in;
    in.handle = handle;
    in.group = group;
    in.port = port;
    CTzApp* app = TzGetApp();
    CTzNet* net = app ? app->GetNet() : nullptr;
    if (!net) return in;
    in.production = app->IsOpt(TZOPT_PRODUCTION);
    std::string address;
    if (net->LookupRSOAddress(address, kTzSupportSystem)) {
        in.supportEntry = address;
    } else {
        net->GetComputerName(in.supportEntry);
        if (in.supportEntry.empty()) in.supportEntry = "0.0.0.0";
    }
    in.storedServer = app->GetProfileString("Network", "NetChatSrvr", in.supportEntry);
    int offset = 0;
    while (net->GetNextSystemAddress(address, offset)) in.systemAddresses.push_back(address);
    CTzMFrame* frame = app->GetMainFrame();
    if (auto* doc = frame ? dynamic_cast<CTzNDoc*>(frame->GetActiveNodeDoc()) : nullptr) {
        CTzNetMsg msg;
        if (doc->RequestGroupList(&msg))
            for (const std::string& g : msg.m_List1) in.nodeGroups.push_back(g);
    }
    return in;
}

// ---------------------------------------------------------------------------
// The dialog

CTzChatSetupDlg::CTzChatSetupDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Discussion Setup");
    setObjectName(QString::number(IDD_TZ_CHAT_SETUP));
    auto makeCombo = [this](int id, bool editable) {
        auto* box = new QComboBox(this);
        box->setObjectName(QString::number(id));
        box->setEditable(editable);
        box->setInsertPolicy(QComboBox::NoInsert);
        return box;
    };
    auto makeEdit = [this](int id) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QString::number(id));
        edit->setReadOnly(true);
        return edit;
    };
    m_cbHandle = makeCombo(IDC_CHAT_HANDLE, false);
    m_cbServer = makeCombo(IDC_CHAT_SERVER, true);
    m_cbGroup = makeCombo(IDC_CHAT_GROUP, false);
    m_edPort = makeEdit(IDC_CHAT_PORT);
    m_edChannel = makeEdit(IDC_CHAT_CHANNEL);

    auto* form = new QFormLayout;
    form->addRow("Handle", m_cbHandle);
    form->addRow("Server", m_cbServer);
    form->addRow("Group", m_cbGroup);
    auto* numbers = new QHBoxLayout;
    numbers->addWidget(m_edPort);
    numbers->addStretch();
    numbers->addWidget(new QLabel("Channel", this));
    numbers->addWidget(m_edChannel);
    form->addRow("Port", numbers);

    auto* buttons = new QDialogButtonBox(Qt::Vertical, this);
    QPushButton* ok = buttons->addButton(QDialogButtonBox::Ok);
    ok->setObjectName("1");
    ok->setDefault(true);
    buttons->addButton(QDialogButtonBox::Cancel)->setObjectName("2");
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { OnOK(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

int CTzChatSetupDlg::DoModal() {
    OnInitDialog();
    return exec() == QDialog::Accepted ? 1 : 2;  // IDOK, IDCANCEL
}

void CTzChatSetupDlg::Show(const TzChatSetupProposal& p) {
    FillCombo(m_cbHandle, p.handles, p.handle);
    FillCombo(m_cbServer, p.servers, p.server);
    FillCombo(m_cbGroup, p.groups, p.group);
    m_strGroup = p.group;
    m_nPort = p.port;
}

bool CTzChatSetupDlg::OnInitDialog() {
    CTzApp* app = TzGetApp();
    const bool trace = app && app->IsSupOpt(kSetupTrace);
    if (trace) app->LogTiming("S", "TzChatSetupDlg::OnInitDialog", 48);
    if (app && app->GetNet()) Show(TzProposeChatSetup(TzGatherChatSetupInputs(m_strHandle, m_strGroup, m_nPort)));
    m_edPort->setText(QString::number(m_nPort));
    m_edChannel->setText(QString::number(m_nChannel));
    if (trace) app->LogTiming("E", "TzChatSetupDlg::OnInitDialog", 48);
    return true;
}

void CTzChatSetupDlg::OnOK() {
    m_strHandle = ComboText(m_cbHandle);
    m_strServer = ComboText(m_cbServer);
    m_strGroup = ComboText(m_cbGroup);
    if (CTzApp* app = TzGetApp()) app->WriteProfileString("Network", "NetChatSrvr", m_strServer);
    bool portOk = false, channelOk = false;
    const int port = m_edPort->text().toInt(&portOk);
    const int channel = m_edChannel->text().toInt(&channelOk);
    if (!portOk || !channelOk || channel < 0 || channel > 99) return;  // stays open
    m_nPort = port;
    m_nChannel = channel;
    accept();
}

// ---------------------------------------------------------------------------
// The set-up step of the discussion documents

TzChatSetupDialog::TzChatSetupDialog() : m_previous(TzSetChatSetup(this)) {}

TzChatSetupDialog::~TzChatSetupDialog() { TzSetChatSetup(m_previous); }

bool TzChatSetupDialog::Ask(TzChatSetupChoice& choice) {
    CMDIFrameWnd* main = AfxGetMainWnd();
    CTzChatSetupDlg dlg(main ? main->GetWidget() : nullptr);
    dlg.m_strHandle = choice.handle;
    dlg.m_strGroup = choice.group;
    dlg.m_nChannel = 0;
    dlg.m_nPort = choice.port;
    if (dlg.DoModal() != 1) return false;
    choice.server = dlg.m_strServer;
    choice.handle = dlg.m_strHandle;
    choice.group = dlg.m_strGroup;
    choice.port = dlg.m_nPort;
    return true;
}
