// A screen model with its scroll state in a client area of 640 x 240 pixels
// (80 x 20 cells of 8 x 12), loaded with a text as the view loads it.
#pragma once

#include <string>
#include <vector>

#include "tz/ui/screen/ScreenModel.h"

namespace tz::screen::kit {

struct Screen {
    ScreenModel model;
    ScrollState scroll;

    explicit Screen(const std::string& text = {}, ScreenSize client = {640, 240}) {
        scroll.SetClientArea(client, {16, 16});
        Load(text);
    }
    void Load(const std::string& text) {
        model.ClearScreen();
        model.ScreenBuffer().AppendText(text);
        Update();
    }
    void Update() {
        const ScreenSize size = model.UpdateSizes();
        model.SetViewSizes(size.cx, size.cy, scroll);
        model.UpdateTopLine(scroll);
    }
    ScreenRow Row(int line) {
        std::vector<ScreenRow> rows;
        model.BuildRows(line, 1, rows);
        return rows.empty() ? ScreenRow{} : rows.front();
    }
    // One letter per cell: n normal, L link, S selected link, H selection.
    std::string Colours(const ScreenRow& row) const {
        const ScreenColors& c = model.Colors();
        std::string out;
        for (const ScreenRun& run : row.runs) {
            char code = '?';
            if (run.text == c.text && run.back == c.back) code = 'n';
            else if (run.text == c.linkText && run.back == c.linkBack) code = 'L';
            else if (run.text == c.linkBack && run.back == c.linkText) code = 'S';
            else if (run.text == c.back && run.back == c.text) code = 'H';
            out.append(static_cast<size_t>(run.length), code);
        }
        return out;
    }
    // The buffer position under the middle of cell (column, row).
    int PosAt(int column, int row) {
        return model.PointToBufferPos(column * 8 + 4, row * 12 + 6, scroll);
    }
};

}  // namespace tz::screen::kit
