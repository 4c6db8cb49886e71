// Pop-up menus of the shared menu resources (resources/menus/Menu<id>.txt,
// built into the program): a resource holds pop-ups in order; each item is a
// QAction whose data is its command id.
#pragma once

#include <string>
#include <vector>

class QMenu;

struct TzMenuItem {
    unsigned id = 0;   // 0: a separator
    std::string text;
};
struct TzPopupData {
    std::string name;
    std::vector<TzMenuItem> items;
};

// The pop-ups of a resource text: "[name]" starts one, "<id> <text>" is an
// item, "-" a separator; "#" lines and blank lines are skipped.
std::vector<TzPopupData> TzParseMenuResource(const std::string& text);
// The pop-ups of menu resource `menuId`; empty when there is none.
const std::vector<TzPopupData>& TzMenuResource(unsigned menuId);
// A new menu of pop-up `index` of resource `menuId` (owned by the caller);
// null when the resource has no such pop-up.
QMenu* TzLoadPopupMenu(unsigned menuId, int index);
// Enables or greys the item at `position` (separators count).
void TzEnablePopupItem(QMenu* menu, int position, bool enabled);
void TzAddPopupCommand(QMenu* menu, unsigned id, const std::string& text);
