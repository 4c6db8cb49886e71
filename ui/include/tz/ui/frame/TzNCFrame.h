// The MDI child frame of a discussion window: two panes of one discussion
// document in a splitter, the transcript (CTzChatView) above and the input
// (CTzCSendView) below, whatever view class the template names. With the
// production switch the frame takes a share of the main window's client
// area; it keeps itself inside the MDI client like every child frame.
//
// Created by class name ("CTzNCFrame").
#pragma once

#include "tz/ui/frame/TzCFrame.h"

// Width and height of a frame in pixels.
struct TzFrameSize {
    int cx = 0;
    int cy = 0;
    bool operator==(const TzFrameSize&) const = default;
};

class CTzNCFrame : public CTzCFrame {
    TZ_DECLARE_DYNCREATE(CTzNCFrame)

public:
    CTzNCFrame();

    // The frame's size for a main window client area of width by height:
    // from a height of 700 on, half the width less 10 by half the height
    // less 300; below it half the width by the whole height.
    static TzFrameSize FrameSize(int width, int height);

    // Height of the input pane below the transcript, in pixels.
    static constexpr int kSendPaneHeight = 50;

protected:
    bool PreCreateWindow(CREATESTRUCT& cs) override;
    // Splitter of two rows: the transcript view above, the input view below,
    // which becomes the active view. False when a view cannot be made.
    bool OnCreateClient(const CCreateContext& context) override;
};
