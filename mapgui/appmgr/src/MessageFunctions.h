// The message functions of the request types: one per accepted type, a
// no-reply twin (one above its type) served by the function of its type.
// The dispatcher's type table names them; each family's source defines its own.
#pragma once

#include "qzwmsgchannel.h"

class AppInfo;

// interest (the connection code)
void apiMsg6(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);
void apiMsg8(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);

// applications and actions
void apiMsg10(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);
void apiMsg360(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);
void apiMsg615(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);
void apiMsg620(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);
void apiMsg1070(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);
void apiMsg1080(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);
void apiMsg1090(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);
void apiMsg1100(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);
void apiMsg1320(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);
void apiMsg1330(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);
void apiMsg1340(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);
void apiMsg1350(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);
void apiMsg1360(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);
void apiMsg1370(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);

// registration contexts, locks, saving, separators
void apiMsg1000(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);
void apiMsg1010(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);
void apiMsg1020(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);
void apiMsg1030(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);
void apiMsg1040(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);
void apiMsg1050(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);
void apiMsg1060(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);
void apiMsg1110(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);
void apiMsg1130(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);
void apiMsg1140(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);
void apiMsg1160(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);

// menus and menu items
void apiMsg1150(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);
void apiMsg1170(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);
void apiMsg1180(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);
void apiMsg1190(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);
void apiMsg1200(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);
void apiMsg1210(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);
void apiMsg1220(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);
void apiMsg1230(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);
void apiMsg1240(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);
void apiMsg1250(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);
void apiMsg1260(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);
void apiMsg1270(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);
void apiMsg1280(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);
void apiMsg1290(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);
void apiMsg1300(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);
void apiMsg1310(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);

// object-menu items
void apiMsg1420(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);
void apiMsg1430(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);
void apiMsg1440(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);
void apiMsg1450(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);
void apiMsg1480(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);
void apiMsg1490(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);
void apiMsg1500(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);
void apiMsg1510(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);
void apiMsg1520(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);
void apiMsg1530(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);

// undo and tools
void apiMsg1120(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);
void apiMsg1460(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);
void apiMsg1470(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);

// selections, highlights, alerts, management
void apiMsg15(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);
void apiMsg300(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);
void apiMsg320(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);
void apiMsg595(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);
void apiMsg600(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);
void apiMsg630(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);
void apiMsg631(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);

// maps
void apiMsg25(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);
void apiMsg35(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);
void apiMsg125(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);
void apiMsg230(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);
void apiMsg335(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);
void apiMsg345(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);
void apiMsg445(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);
void apiMsg590(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);

// creating and deleting symbols
void apiMsg70(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);
void apiMsg105(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);

// symbols
void apiMsg205(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);
void apiMsg310(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);
void apiMsg315(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);
void apiMsg340(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);
void apiMsg341(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);
void apiMsg500(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);
void apiMsg515(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);
void apiMsg518(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);
void apiMsg520(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);
void apiMsg522(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);
void apiMsg525(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);

// symbol behaviour and appearance
void apiMsg107(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);
void apiMsg485(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);
void apiMsg530(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);
void apiMsg535(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);
void apiMsg632(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);

// submaps
void apiMsg65(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);
void apiMsg66(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);
void apiMsg80(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);
void apiMsg81(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);
void apiMsg82(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);
void apiMsg100(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);
void apiMsg115(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);
void apiMsg305(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);
void apiMsg330(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);
void apiMsg505(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);
void apiMsg625(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);

// objects and configuration
void apiMsg165(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);
void apiMsg180(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);
void apiMsg290(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);
void apiMsg325(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);
void apiMsg410(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);
void apiMsg480(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);
void apiMsg495(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);
void apiMsg510(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);

// help and verification answers
void apiMsg540(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);
void apiMsg560(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);
void apiMsg565(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);
void apiMsg570(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);
void apiMsg575(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);
void apiMsg585(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);
void apiMsg605(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);
void apiMsg610(_MsgChannel* channel, _APiMsg* msg, AppInfo* info);
