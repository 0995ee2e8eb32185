#include "qklibrary/QKPresentationServices.hpp"

#include "qklibrary/QKActivityIndicator.hpp"
#include "qklibrary/QKAlert.hpp"
#include "qklibrary/QKAnimatedLabel.hpp"
#include "qklibrary/QKPopUp.hpp"
#include "qklibrary/QKRadioButtons.hpp"
#include "qklibrary/QKStateButton.hpp"
#include "qklibrary/QKStyleButtons.hpp"
#include "qklibrary/QKStylePanels.hpp"
#include "qklibrary/QKTimedButton.hpp"
#include "qklibrary/QKWidget/Core/ButtonBaseBasic.hpp"
#include "qklibrary/QKWidget/Core/ButtonBaseOld.hpp"
#include "qklibrary/QKWidget/Core/ButtonBasic.hpp"
#include "qklibrary/QKWidget/Core/ButtonMultiState.hpp"
#include "qklibrary/QKWidget/Core/ButtonOld.hpp"
#include "qklibrary/QKWidget/Core/QKButton.hpp"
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
    QKButtonModule::defineModule(libPath);
    ButtonBaseBasic::defineModule(libPath);
    ButtonBaseOld::defineModule(libPath);
    ButtonBasic::defineModule(libPath);
    ButtonOld::defineModule(libPath);
    ButtonMultiStateModule::defineModule(libPath);
    QKTimedButtonModule::defineModule(libPath);
}

void addStyleConstructors(const TablePtr& styleModule) {
    QKStyle::addButtonConstructors(styleModule);
    QKStyle::addPanelConstructors(styleModule);
}

}  // namespace qk::QKPresentationServices
