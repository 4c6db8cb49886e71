// Every page of the set-up wizard, for the plug-in's runs.
#pragma once

class TzWizDriver;

// Adds pages 0 to 6, 9, 15, 16 and 18 (the system, member, add and feature
// pages) to the driver.
void TzWizAddSystemPages(TzWizDriver& driver);
// Adds every page: those of TzWizAddPages and of TzWizAddSystemPages.
void TzWizAddAllPages(TzWizDriver& driver);
