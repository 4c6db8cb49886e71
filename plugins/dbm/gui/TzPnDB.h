// The food log: the database manager on a food-log type (tables "Food",
// "Meals" and "Recipe"). Its document (CTzPnDB) opens further record lists
// on the same document with a fixed table and view definition; its view
// (CTzPnView) closes a day of meals ("Meals") or totals a recipe
// ("Recipe") with "Append Summary Record".
#pragma once

#include "TzDBDoc.h"
#include "TzDBView.h"

// Commands of the food-log document.
inline constexpr unsigned ID_PN_ALL_FOOD = 33110;
inline constexpr unsigned ID_PN_BREAKFAST = 33105;
inline constexpr unsigned ID_PN_LUNCH = 33106;
inline constexpr unsigned ID_PN_DINNER = 33107;
inline constexpr unsigned ID_PN_DESSERT = 33108;
inline constexpr unsigned ID_PN_TODAY = 33109;

class CTzPnDB : public CTzDBDoc {
    TZ_DECLARE_DYNCREATE(CTzPnDB)

public:
    CTzPnDB() = default;

    // A new record list on this document showing the table through the view
    // definition, in a new window of the active document's template. Nothing
    // without an active window, document or template.
    void OpenFoodView(const std::string& table, const std::string& viewName);

    void OnAllFood() { OpenFoodView("Food", "Items"); }
    void OnBreakfast() { OpenFoodView("Food", "Brkfast"); }
    void OnLunch() { OpenFoodView("Food", "Lunch"); }
    void OnDinner() { OpenFoodView("Food", "Dinner"); }
    void OnDessert() { OpenFoodView("Food", "Dessert"); }
    void OnToday() { OpenFoodView("Meals", "Daily"); }

    TZ_DECLARE_MESSAGE_MAP()
};

class CTzPnView : public CTzDBView {
    TZ_DECLARE_DYNCREATE(CTzPnView)

public:
    CTzPnView() = default;

    // "Recipe": the recipe script runs; "Meals": the day is closed with a
    // separator ("Sep", map "MealSep") and a summary ("Math", map
    // "MealMath", the day's total of field 10 in field 10); any other table:
    // nothing.
    void OnAppendSummary();

private:
    // Makes the record current and puts its line through the map.
    void ApplyMap(CTzDBDoc& doc, CTzRecMap& map, int recNo, const std::string* total);

    TZ_DECLARE_MESSAGE_MAP()
};
