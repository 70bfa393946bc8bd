#pragma once
// Stand-in for a label text field: its string value drawn in the stand-in's face, wrapped at word
// boundaries within its bounds from the top down and clipped to them.

#include "AppKit/NSControl.h"

class NSTextField : public NSControl {
public:
    explicit NSTextField(NSRect frame);

    void drawRect(NSRect dirtyRect) override;

protected:
    ~NSTextField() override = default;
};
