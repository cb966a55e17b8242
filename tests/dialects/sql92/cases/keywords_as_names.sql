select avg.count, t.d, fn, call.guid, true from sum avg, ts t
