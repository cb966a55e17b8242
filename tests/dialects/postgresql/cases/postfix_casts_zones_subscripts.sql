SELECT -x::int[1], ts::timestamp AT TIME ZONE 'UTC' AT TIME ZONE z, ts AT TIME ZONE z[1] FROM t
