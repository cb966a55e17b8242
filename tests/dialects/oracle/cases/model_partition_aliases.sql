select country, year, s from sales model partition by (country c, region as r) dimension by (year y) measures (amount s) rules (s[2001] = s[2000] * 1.1)
