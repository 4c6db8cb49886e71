#include "TzWizAllPages.h"

#include <memory>

#include "TzWizAddGroupPages.h"
#include "TzWizDriver.h"
#include "TzWizFeaturePage.h"
#include "TzWizMemberPages.h"
#include "TzWizPages.h"
#include "TzWizSystemPages.h"

void TzWizAddSystemPages(TzWizDriver& driver) {
    driver.AddPage(std::make_unique<TzWizKbPage>());
    driver.AddPage(std::make_unique<TzWizSystemPage>());
    driver.AddPage(std::make_unique<TzWizNetworkPage>());
    driver.AddPage(std::make_unique<TzWizSitePage>());
    driver.AddPage(std::make_unique<TzWizGroupDefPage>());
    driver.AddPage(std::make_unique<TzWizUserDefPage>());
    driver.AddPage(std::make_unique<TzWizJoinPage>());
    driver.AddPage(std::make_unique<TzWizSupportPage>());
    driver.AddPage(std::make_unique<TzWizAddGroupPage>());
    driver.AddPage(std::make_unique<TzWizAddSubjectPage>());
    driver.AddPage(std::make_unique<TzWizFeaturePage>());
}

void TzWizAddAllPages(TzWizDriver& driver) {
    TzWizAddPages(driver);
    TzWizAddSystemPages(driver);
}
