// Login windows, restricted applications, profile queries and the station
// utilities of the security library (declarations filled in as they land).
#pragma once
