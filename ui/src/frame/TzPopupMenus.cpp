#include "tz/ui/frame/TzPopupMenus.h"

#include <QAction>
#include <QMenu>

#include <map>
#include <sstream>

#include "tz/gui/Text.h"

// The menu resource texts, generated from resources/menus at build time.
const std::map<unsigned, std::string>& TzMenuResourceTexts();

std::vector<TzPopupData> TzParseMenuResource(const std::string& text) {
    std::vector<TzPopupData> popups;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '[') {
            const size_t close = line.find(']');
            popups.push_back({line.substr(1, close == std::string::npos ? std::string::npos : close - 1), {}});
            continue;
        }
        if (popups.empty()) continue;
        if (line == "-") {
            popups.back().items.push_back({0, {}});
            continue;
        }
        const size_t blank = line.find(' ');
        if (blank == std::string::npos) continue;
        char* end = nullptr;
        const unsigned long id = std::strtoul(line.c_str(), &end, 10);
        if (end != line.c_str() + blank || id == 0) continue;
        popups.back().items.push_back({static_cast<unsigned>(id), line.substr(blank + 1)});
    }
    return popups;
}

const std::vector<TzPopupData>& TzMenuResource(unsigned menuId) {
    static std::map<unsigned, std::vector<TzPopupData>> parsed = [] {
        std::map<unsigned, std::vector<TzPopupData>> m;
        for (const auto& [id, text] : TzMenuResourceTexts()) m[id] = TzParseMenuResource(text);
        return m;
    }();
    static const std::vector<TzPopupData> none;
    auto it = parsed.find(menuId);
    return it == parsed.end() ? none : it->second;
}

void TzAddPopupCommand(QMenu* menu, unsigned id, const std::string& text) {
    QAction* a = menu->addAction(TzToQString(text));
    a->setData(id);
}

QMenu* TzLoadPopupMenu(unsigned menuId, int index) {
    const std::vector<TzPopupData>& popups = TzMenuResource(menuId);
    if (index < 0 || index >= static_cast<int>(popups.size())) return nullptr;
    auto* menu = new QMenu;
    menu->setTitle(TzToQString(popups[index].name));
    for (const TzMenuItem& item : popups[index].items) {
        if (item.id == 0) menu->addSeparator();
        else TzAddPopupCommand(menu, item.id, item.text);
    }
    return menu;
}

void TzEnablePopupItem(QMenu* menu, int position, bool enabled) {
    const QList<QAction*> actions = menu->actions();
    if (position >= 0 && position < actions.size()) actions[position]->setEnabled(enabled);
}
