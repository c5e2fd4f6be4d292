// Client authorization and permission calls of the security library.
#pragma once
