SELECT * FROM db:owner.tab
