select [F_VERSION], @@version, x.[f_error] from t [hash] join u [LOOP] on 1 = 1 inner join v [remote] on 1 = 1 cross join w [merge]
