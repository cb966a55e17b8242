SELECT Forms!Orders!Total, Forms.Orders.Total, t.True, t.False, [Yes], x$.col, a.x$.col, a.b.c.d.e FROM t
