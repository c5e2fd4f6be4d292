// The map library's string catalogue.
#include "qzwcat.h"

QZ_DEFINE_MSG_CATALOG(_qzwstringMsg, "qzw.cat", Tools)
