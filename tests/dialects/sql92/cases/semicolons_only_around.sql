;;select 1;
