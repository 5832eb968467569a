#include "exebase/product_gate.h"

#include "file/oc_file.h"
#include "text/oc_string.h"
#include "text/profile_parser.h"

int productTextPasses(OCString& fileText, const char* productId, OCString& foundValue) {
  OCString sectionName;
  sectionName.assign("製品情報");
  // Cleared, so that a lookup that finds nothing leaves no cursor behind and
  // the comparison gives -1, a mismatch.
  foundValue.clear();
  getProfileValue(sectionName.text(), "name", foundValue, fileText);
  return foundValue.compareNoCase(productId) == 0 ? 1 : 0;
}

int passesProductGate(OCFile& productFile, const char* productId) {
  if (productFile.open("script\\product.ini", 0) == 0) return 0;

  OCString fileText;
  OCString foundValue;
  // The text ends at the file's first NUL byte; its cursor at the start, so
  // the whole text is searched.
  fileText.readWhole(productFile);
  return productTextPasses(fileText, productId, foundValue);
}
