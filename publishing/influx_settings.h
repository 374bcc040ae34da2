// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the InfluxDB destination needs to know: where, which API, who.
#include <QString>

namespace publishing {

struct InfluxSettings {
    QString url;                 // the server's base address, http:// or https://
    bool v2 = false;             // false: 1.x POST /write?db=; true: 2.x POST /api/v2/write?org=&bucket=
    QString database, username, password;  // 1.x (HTTP Basic when a username is given)
    QString org, bucket, token;            // 2.x ("Authorization: Token ...")
    QString station;             // the station's name, a tag of every point
    bool live = false;           // also write the once-a-second levels (noise_live)
    int batchRows = 2000;        // spool rows per request (a few thousand lines at most)
    // Waits after a failure: from the first to the longest, doubling; refused
    // credentials or a missing database are tried again after `slowRetryMs`.
    int firstRetryMs = 1000;
    int longestRetryMs = 300000;
    int slowRetryMs = 300000;
    int answerTimeoutMs = 30000;  // a request without an answer by then is given up and sent again
};

}  // namespace publishing
