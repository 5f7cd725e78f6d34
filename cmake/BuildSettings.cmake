# Every address of the maker's services is a setting of the build, so that a
# build (and every test) can point them all at loopback. The values below are
# examples: the ".example" names never resolve.
set(WORDLARK_STORE "" CACHE STRING "Distribution channel: direct, play, microsoft or steam (empty means direct)")
set(WORDLARK_SITE_URL "https://wordlark.example" CACHE STRING "Base address of the maker's web site")
set(WORDLARK_RELAY_URL "wss://relay.wordlark.example" CACHE STRING "Address of the relay server")
set(WORDLARK_TV_PAGE_URL "" CACHE STRING "Address of the TV page (empty: the page the relay serves at /tv)")
set(WORDLARK_SUPPORT_MAIL "support@wordlark.example" CACHE STRING "Mail address for problem reports")
set(WORDLARK_SUPPORT_SUBJECT "WORDLARK: a problem to report" CACHE STRING "Subject of problem reports")
set(WORDLARK_PATREON_URL "https://patreon.example/wordlark" CACHE STRING "The maker's Patreon page")
set(WORDLARK_KOFI_URL "https://ko-fi.example/wordlark" CACHE STRING "The maker's Ko-fi page")
set(WORDLARK_STORE_PAGE_URL "https://store.wordlark.example/app" CACHE STRING "The store listing of this build")
set(WORDLARK_STORE_APP_ID "com.wordlark.example" CACHE STRING "This build's id in its store: Google Play package, Microsoft Store product id or Steam app id")
set(WORDLARK_CAST_APP_ID "5EA1C0DE" CACHE STRING "Cast receiver application id (8 hexadecimal digits)")
set(WORDLARK_MAKER_NAME "The WORDLARK makers" CACHE STRING "The maker's name")
# The independent constructor of the built-in catalog; the feed lives on the
# maker's site at /feeds/<id>.xml.
set(WORDLARK_FEED_CONSTRUCTOR_ID "example-constructor" CACHE STRING "Source id of the independent constructor")
set(WORDLARK_FEED_CONSTRUCTOR_NAME "Example Constructor Crosswords" CACHE STRING "Source name of the independent constructor")
set(WORDLARK_FEED_CONSTRUCTOR_BY "Example Constructor" CACHE STRING "Credit of the independent constructor")
set(WORDLARK_FEED_CONSTRUCTOR_HOME "https://constructor.example" CACHE STRING "Home page of the independent constructor")

string(REGEX MATCH "^[0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f]$"
       _wordlark_cast_id_ok "${WORDLARK_CAST_APP_ID}")
if(NOT _wordlark_cast_id_ok)
  message(FATAL_ERROR "WORDLARK_CAST_APP_ID must be 8 hexadecimal digits")
endif()

configure_file(${CMAKE_CURRENT_LIST_DIR}/build_settings.h.in
               ${CMAKE_BINARY_DIR}/generated/wordlark/build_settings.h @ONLY)
