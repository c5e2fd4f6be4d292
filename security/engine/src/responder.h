// Steps of the responder's side of a three-party exchange that serve both
// ways of getting the certificate: from the authentication server
// (authacc.cpp) and from the security daemon's own passkeys (zr2pp.cpp).
#pragma once

#include "zrgss/zelta_session.h"

namespace zelta_internal {

// Takes into the session what a three-party request brings: its initiator,
// nonce, ticket times and ticket for the authentication server. A request
// naming no initiator is refused with `unnamed`, and one naming another
// initiator than the session's with GXQ_E_INITIATOR_MISMATCH, both untraced;
// any other failure is traced under `module` as an error of `caller`.
zelta_error_code takeThreePartyRequest(zelta_scb* s, const zelta_req_3pp_auth* req,
                                       zelta_error_code unnamed, const char* module,
                                       const char* caller);

// Answers a three-party request once the certificate has set the session
// key: grants the lifetime, proves the key and composes the ABAS reply.
// Failures are traced under `module`.
zelta_error_code replyAbas(zelta_scb* s, const zelta_req_3pp_auth* req, const char* module,
                           zelta_pointer* reply);

}  // namespace zelta_internal
