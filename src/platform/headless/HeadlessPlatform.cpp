/*
 * Passes the services, all constructed by then because services_ is declared last, to the
 * Platform.
 */
#include "platform/headless/HeadlessPlatform.h"

namespace bf {

HeadlessPlatform::HeadlessPlatform()
    : services_{log, random, screen,        audio,    textMetrics, keyboard,     urlOpener,
                ads, device, configuration, settings, credentials, socialSignIn, clipboard} {}

} // namespace bf
