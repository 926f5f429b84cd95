#pragma once

#include "services/HttpGet.h"

#include <QString>

namespace velmaru {

struct SessionFields;

// The request that sets the song title on the broadcast's server, one of two forms:
// - Icecast 2 and the directory's servers: "/admin/metadata?pass=…&mount=…&mode=updinfo&song=…" with
//   Basic authentication as "source", every text in UTF-8 when the Charset item is "UTF-8" (any
//   case), otherwise CP932;
// - SHOUTcast: "/admin.cgi?pass=…&id=admin&mode=updinfo&song=…" in CP932 whatever the Charset item,
//   spaces sent as "%20", no authentication.
// Every value is form-encoded, the password and the mount too, so that "&", "#", "%" or a space in
// them cannot change the query; the mount's "/" stays readable.
HttpGetRequest titleUpdateRequest(const SessionFields& fields, const QString& title);

} // namespace velmaru
