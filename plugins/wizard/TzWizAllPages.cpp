#include "TzWizAllPages.h"

#include <memory>

#include "TzWizDriver.h"
#include "TzWizPages.h"
#include "TzWizSystemPages.h"

void TzWizAddSystemPages(TzWizDriver& driver) {
    driver.AddPage(std::make_unique<TzWizKbPage>());
    driver.AddPage(std::make_unique<TzWizSystemPage>());
    driver.AddPage(std::make_unique<TzWizNetworkPage>());
    driver.AddPage(std::make_unique<TzWizSitePage>());
    driver.AddPage(std::make_unique<TzWizSupportPage>());
}

void TzWizAddAllPages(TzWizDriver& driver) {
    TzWizAddPages(driver);
    TzWizAddSystemPages(driver);
}
