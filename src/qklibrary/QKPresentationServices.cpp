#include "qklibrary/QKPresentationServices.hpp"

#include "qklibrary/QKActivityIndicator.hpp"
#include "qklibrary/QKAlert.hpp"
#include "qklibrary/QKAnimatedLabel.hpp"
#include "qklibrary/QKLevelBar.hpp"
#include "qklibrary/QKLifeBar.hpp"
#include "qklibrary/QKLoadingBar.hpp"
#include "qklibrary/QKPopUp.hpp"
#include "qklibrary/QKPowerBar.hpp"
#include "qklibrary/QKRadioButtons.hpp"
#include "qklibrary/QKStateButton.hpp"
#include "qklibrary/QKStyleButtons.hpp"
#include "qklibrary/QKStylePanels.hpp"
#include "qklibrary/widgetLibrary/widget_button.hpp"

namespace qk::QKPresentationServices {

void defineModules(const std::string& libPath) {
    widget_button::defineModule(libPath);
    QKStateButtonModule::defineModule(libPath);
    QKActivityIndicator::defineModule(libPath);
    QKAlert::defineModule(libPath);
    QKPopUp::defineModule(libPath);
    QKAnimatedLabelModule::defineModule(libPath);
    QKRadioButtonsModule::defineModule(libPath);
    QKLifeBar::defineModule(libPath);
    QKPowerBar::defineModule(libPath);
    QKLoadingBar::defineModule(libPath);
}

void addStyleConstructors(const TablePtr& styleModule) {
    QKStyle::addButtonConstructors(styleModule);
    QKStyle::addPanelConstructors(styleModule);
    QKStyle::addLevelBarConstructor(styleModule);
}

}  // namespace qk::QKPresentationServices
