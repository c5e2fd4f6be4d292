// An application's configuration values for a map: the registered defaults
// overlaid with what the map stores for the application.
#include <cstdlib>

#include "qzwapi.h"
#include "model/Map.h"
#include "qzwdb.h"
#include "registration/App.h"

QZwFieldBindList* App::configValues(Map* map) {
    configMap = map;
    QZwFieldBindList* values = QZwCopyFieldBindList(defaultConfigValues_);
    if (values != nullptr && map != nullptr) {
        QZwFieldBindList* stored = map->getAppConfigValues(this);
        for (int s = 0; stored != nullptr && stored->fields != nullptr && s < stored->count; ++s) {
            const QZwFieldBinding& from = stored->fields[s];
            for (int d = 0; d < values->count; ++d) {
                if (values->fields[d].field_id != from.field_id)
                    continue;
                // A stored binding without a value leaves the default.
                QZwFieldValue* copy = from.field_val != nullptr ? _QZwDbCopyFieldValue(from.field_val) : nullptr;
                if (copy != nullptr) {
                    QZwDbFreeFieldValue(values->fields[d].field_val);
                    values->fields[d].field_val = copy;
                }
                break;
            }
        }
    }
    QZwDbFreeFieldBindList(configValues_);
    configValues_ = values;
    return configValues_;
}

int App::setConfigValues(Map* map, QZwFieldBindList* values) {
    configMap = map;
    QZwFieldBindList* copy = QZwCopyFieldBindList(values);
    QZwDbFreeFieldBindList(configValues_);
    configValues_ = copy;
    if (map == nullptr)
        return 0;
    return map->setAppConfigValues(this, configValues_);
}
