/*
 * Turns the "OnBackClicked" message into a call of the navigation's static Back.
 */
#include "ui/NavigationHeader.h"

#include "ui/NavigationMain.h"

namespace bf {

NavigationHeader::NavigationHeader() {
    OnMessage("OnBackClicked", [this] { OnBackClicked(); });
}

void NavigationHeader::OnBackClicked() {
    NavigationMain::Back();
}

} // namespace bf
