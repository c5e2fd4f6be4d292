#include "trapcriteria.h"

#include "toolframe.h"

namespace sqltool {

bool TrapCriteria::take(int option, const char* argument) {
    switch (option) {
    case 'F':
        digitsArgument(argument, "%s is not a valid value of the fromtime.\n");
        filter.fromTime = argument;
        return true;
    case 'T':
        digitsArgument(argument, "%s is not a valid value of the totime.\n");
        filter.toTime = argument;
        return true;
    case 'G':
        filter.trapCategory = numberArgument(argument, "%s is not a valid value of the trap category.\n");
        return true;
    case 'H': filter.hostName = argument; return true;
    case 'D': filter.trapSource = argument; return true;
    default: return false;
    }
}

const std::vector<const char*>& trapSourceLines() {
    static const std::vector<const char*> lines = {
    "\t-D trapsource\tSelect records with this trapsource.   Options are: A-Agent,\n",
    "\t\t\tM-Map/Topmd, d-Demo/Loadhosts, S-Security Agent,\n",
    "\t\t\tE-Xrdevents, t-Xrdtrap, I-Ipmap_sa, V-Vendor,s-Spappl,\n",
    "\t\t\tP-Nonip, N-Rizeri, T-Trapd, D-Datacollector, O-Osi_sa,\n",
    "\t\t\tL-Loadmib, C-Xrdcollect, a-Application, n-Rizeri Related,\n",
    "\t\t\tr-Tralert, G-Ignore, u-unknown.\n",
    };
    return lines;
}

const std::vector<const char*>& trapCategoryLines() {
    static const std::vector<const char*> lines = {
    "\t-G trapcategory\tSelect records with this trap category.   Options are:\n",
    "\t\t\t0-Threshold Events, 1-Network Topology Events,\n",
    "\t\t\t2-Error Events, 3-Status Events, 4-Node Config Events,\n",
    "\t\t\t5-Application Alerts, 6-Events Displayed on all category windows,\n",
    };
    return lines;
}

}  // namespace sqltool
