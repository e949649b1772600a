/*
 * Fills one constant table per identity provider, which the login button and claim screen use to
 * reach the matching Services members without branching on the provider. Those screens hold
 * references to the tables, so the tables have static storage, and their string views point at
 * literals that live just as long.
 */
#include "screens/SocialProviderNames.h"

namespace bf {

// Values are matched to fields by position. The three strings share a type, as do the last two
// flags, so swapping neighbours would still compile but would, for example, register the login
// button under the claim message.
const SocialProviderNames SocialProviderNames::Facebook{SocialProvider::Facebook,
                                                        "onFacebookLoginClicked",
                                                        "onFacebookRegisterClicked",
                                                        "Facebook login successful!",
                                                        &Services::facebookLogin,
                                                        &Services::onFacebookLogin,
                                                        &Services::facebookToken,
                                                        &Services::facebookLoginUsernameNeeded,
                                                        &Services::facebookLoginUsernameTaken};

// With this table, a claim click reads googleToken, calls googleLogin with it and the typed name,
// and hears the result through onGoogleLogin; all of these must belong to the same provider.
const SocialProviderNames SocialProviderNames::Google{SocialProvider::Google,
                                                      "onGoogleLoginClicked",
                                                      "onGoogleRegisterClicked",
                                                      "Google login successful!",
                                                      &Services::googleLogin,
                                                      &Services::onGoogleLogin,
                                                      &Services::googleToken,
                                                      &Services::googleLoginUsernameNeeded,
                                                      &Services::googleLoginUsernameTaken};

// The needed flag comes before the taken flag, as in the struct; both screens treat either one as
// "not signed in yet".
const SocialProviderNames SocialProviderNames::Apple{SocialProvider::Apple,
                                                     "onAppleLoginClicked",
                                                     "onAppleRegisterClicked",
                                                     "Apple login successful!",
                                                     &Services::appleLogin,
                                                     &Services::onAppleLogin,
                                                     &Services::appleToken,
                                                     &Services::appleLoginUsernameNeeded,
                                                     &Services::appleLoginUsernameTaken};

} // namespace bf
