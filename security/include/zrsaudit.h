// The audit bookkeeping, the client audit call and the debug log of the
// security library.
#pragma once
