// The sample food-log type with data files in the knowledge-base folder
// ("C:\KB1\Food.flr", "Meals.flr", "Recipe.flr"), and a document that keeps
// what it told its views.
#pragma once

#include "DbmFixture.h"
#include "TzDBDocCore.h"

class RecordingDoc : public CTzDBDocCore {
public:
    using CTzDBDocCore::CTzDBDocCore;

    struct Hint {
        long word;
        int recNo;
    };
    std::vector<Hint> hints;
    int closes = 0;

protected:
    void UpdateViews(void*, long hint, CDBRecHint& object) override { hints.push_back({hint, object.m_nRecNo}); }
    void CloseDocument() override { ++closes; }
};

class DbmDocument : public DbmFiles {
protected:
    void SetUp() override {
        DbmFiles::SetUp();
        CopySamples();
        // The food table takes day separators from the meals through "MealSep".
        WriteBytes(Dbd() / "Food" / "Food.DBF",
                   ReadBytes(Dbd() / "Food" / "Food.DBF") + Records({{"!0<>0<>017<>12/01/26<>08:00:00<>Map<>Input<>MealSep<>"}}));
        for (const char* name : {"Food", "Meals", "Recipe"})
            fs::copy_file(fs::path(TZ_DBM_DATA) / (std::string(name) + "Log.flr"), Kb() / (std::string(name) + ".flr"));
    }
    static fs::path Golden(const std::string& name) { return fs::path(TZ_DBM_DATA) / name; }
    // The record numbers at every list position.
    static std::vector<int> Order(CTzDBDocCore& doc) {
        std::vector<int> recNos;
        for (int p = 1; p <= doc.GetRecordCount(); ++p) {
            int r = 0;
            doc.GetRecordAt(p, r);
            recNos.push_back(r);
        }
        return recNos;
    }
    static std::string Field(CTzDBDocCore& doc, int recNo, int field) {
        CTzString* record = doc.GetRecord(recNo, false);
        return record ? tz::dbm::FieldOf(record->GetCurrentLine(), field) : "<none>";
    }

    static constexpr const char* kFoodLog = "C:\\KB1\\Food\\Food.flr";
};
