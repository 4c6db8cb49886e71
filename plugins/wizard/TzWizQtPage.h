// The page input of the program: each wizard page as a modal dialog built
// from the page's controls, each control's object name its control id, the
// buttons Back (1430), Next (1431, captioned "Finish" on a last page),
// Cancel (2) and Help (1432). Escape and the close box cancel.
#pragma once

#include "TzWizDriver.h"

class TzWizQtInput : public TzWizInput {
public:
    TzWizKey Show(TzWizPage& page) override;
};
