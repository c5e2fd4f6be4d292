// The security service's permission to run the editor. Kept apart from the
// windows: the security library's headers and the toolkit's name one type
// differently.
#pragma once

// True when the user may run the editor; otherwise the refusal's two lines
// are on standard error and the security context is gone.
bool editorPermitted();
