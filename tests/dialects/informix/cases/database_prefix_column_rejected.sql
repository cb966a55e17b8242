SELECT db:owner.tab.col FROM db:owner.tab
