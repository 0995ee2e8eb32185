#include "qklibrary/QKPresentationServices.hpp"

#include "qklibrary/QKStyleButtons.hpp"
#include "qklibrary/QKStylePanels.hpp"

namespace qk::QKPresentationServices {

void addStyleConstructors(const TablePtr& styleModule) {
    QKStyle::addButtonConstructors(styleModule);
    QKStyle::addPanelConstructors(styleModule);
}

}  // namespace qk::QKPresentationServices
