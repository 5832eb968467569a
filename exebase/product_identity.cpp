/*
 * Fetches the module's ProductIdentifier version value through the platform layer; WinMain tests
 * for empty.
 */
#include "exebase/product_identity.h"

#include "platform/platform.h"

std::string readOwnProductId(HINSTANCE__* instance) {
  std::string identifier;
  platform::versionValueOf(instance, "ProductIdentifier", &identifier);
  return identifier;
}
