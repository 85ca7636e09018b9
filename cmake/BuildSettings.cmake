# Build-time settings of the program: addresses and the version block's strings.
set(DROPBASKET_UPDATE_URL "https://dropbasket.example.org/update/qev.htm" CACHE STRING "Update page address")
set(DROPBASKET_PRODUCT_SITE "https://dropbasket.example.org/" CACHE STRING "Product web site opened to update")
set(DROPBASKET_PRODUCT_NAME "Drop Basket" CACHE STRING "ProductName of the version block")
set(DROPBASKET_COMPANY_NAME "dropbasket project<https://dropbasket.example.org/>" CACHE STRING "CompanyName of the version block")
set(DROPBASKET_AUTHOR "dropbasket developers<mailto:dev@dropbasket.example.org>" CACHE STRING "Author of the version block")
set(DROPBASKET_CREDIT_TEXT "The basket crew<crew@dropbasket.example.org>" CACHE STRING "Text behind the About box's hidden key combination: a name and an e-mail address in angle brackets")

configure_file(${CMAKE_SOURCE_DIR}/cmake/BuildSettings.h.in ${CMAKE_BINARY_DIR}/generated/BuildSettings.h @ONLY)
