// A message-box handler for tests: records every box and answers from a
// queue (the box's default button once the queue is empty). Installed for
// its lifetime.
#pragma once

#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "tz/platform/MessageBox.h"

class TzScriptedAnswerer : public TzMessageBoxHandler {
public:
    struct Box {
        std::string text;
        std::string caption;
        unsigned style;
    };

    TzScriptedAnswerer() { m_previous = TzSetMessageBoxHandler(this); }
    ~TzScriptedAnswerer() override { TzSetMessageBoxHandler(m_previous); }

    void Answer(int button) {
        std::lock_guard lock(m_mutex);
        m_answers.push_back(button);
    }

    int Show(const std::string& text, const std::string& caption, unsigned style) override {
        std::lock_guard lock(m_mutex);
        m_boxes.push_back({text, caption, style});
        if (m_answers.empty()) return TzDefaultButton(style);
        int a = m_answers.front();
        m_answers.pop_front();
        return a;
    }

    std::vector<Box> Boxes() const {
        std::lock_guard lock(m_mutex);
        return m_boxes;
    }
    std::vector<std::string> Texts() const {
        std::lock_guard lock(m_mutex);
        std::vector<std::string> t;
        for (const auto& b : m_boxes) t.push_back(b.text);
        return t;
    }

private:
    mutable std::mutex m_mutex;
    std::deque<int> m_answers;
    std::vector<Box> m_boxes;
    TzMessageBoxHandler* m_previous = nullptr;
};
